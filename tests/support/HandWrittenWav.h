#pragma once

// WAV bytes written field by field, for headers that JUCE's writer never makes (bit
// depths and format tags it cannot read back). Header-only: the benchmarks use it too.

#include <juce_core/juce_core.h>

namespace testsupport
{
// A WAV written field by field: format tag, channels, bits per sample and block alignment as
// given, `frames` frames of `blockAlign` bytes each, every byte 0x40.
inline juce::MemoryBlock handWrittenWav (int formatTag, int channels, int bits, int blockAlign, int frames)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    const int dataBytes = frames * blockAlign;
    out.write ("RIFF", 4);
    out.writeInt (4 + 8 + 16 + 8 + dataBytes + (dataBytes & 1));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt (44100);
    out.writeInt (44100 * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    out.writeRepeatedByte (0x40, (size_t) (dataBytes + (dataBytes & 1)));
    out.flush();
    return block;
}
} // namespace testsupport
