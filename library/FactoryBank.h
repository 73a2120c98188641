#pragma once

// The factory bank: a TAVU DUVE bank in its JSON form, UTF-8, NUL-terminated.
// size counts the bytes of the text without the terminating NUL.
namespace FactoryBank
{
extern const char* const text;
extern const int size;
} // namespace FactoryBank
