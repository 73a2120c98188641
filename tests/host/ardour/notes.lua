ardour {
    ["type"]    = "dsp",
    name        = "TAVU Test Notes",
    category    = "Utility",
    license     = "GPL",
    author      = "TAVU",
    description = [[Plays a fixed pattern of notes locked to the transport position, for the host tests.]]
}

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

-- note, start, length in samples at 48 kHz
local notes = { { 48, 0, 36000 }, { 60, 0, 36000 }, { 64, 12000, 24000 }, { 67, 24000, 48000 }, { 72, 96000, 48000 } }

function dsp_run (_, _, n_samples)
    local cnt = 1
    if not Session:transport_rolling () then return end
    local pos = Session:transport_sample ()
    for _, n in ipairs (notes) do
        local on, off = n[2], n[2] + n[3]
        if on >= pos and on < pos + n_samples then
            midiout[cnt] = { time = on - pos + 1, data = { 0x90, n[1], 100 } }
            cnt = cnt + 1
        end
        if off >= pos and off < pos + n_samples then
            midiout[cnt] = { time = off - pos + 1, data = { 0x80, n[1], 0 } }
            cnt = cnt + 1
        end
    end
end
