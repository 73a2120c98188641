-- Headless Ardour session for the host tests, driven by environment variables:
--   TAVU_MODE     "create": new session with a MIDI track (note generator, then
--                 the instrument), set cutoff and drift, export, save;
--                 "reload": open the saved session, report the values, export,
--                 save a snapshot "reloaded"
--   TAVU_FORMAT   "LV2" or "VST3"
--   TAVU_SESSION  session folder (its name is "tavu")
--   TAVU_EXPORT   folder for the exported WAV
-- Prints "TAVU <key> <value>" lines for the calling script.

local mode, format = os.getenv ("TAVU_MODE"), os.getenv ("TAVU_FORMAT")
local uri = "https://tavu.invalid/plugins/duve"
local seconds = 4

-- Parameter controls: JUCE's LV2 parameters are plug-in properties in plain
-- units; VST3 parameters are normalised controls named after the parameter.
local wanted = {
    cutoff = { lv2 = uri .. ":cutoff", vst3 = "Filter cutoff (Hz)", plain = 1000.0,
               normalised = ((1000.0 - 20.0) / (18000.0 - 20.0)) ^ 0.3 },
    drift = { lv2 = uri .. ":drift", vst3 = "Analog drift (cents)", plain = 0.0, normalised = 0.0 },
}

function fail (text) print ("TAVU error " .. text) os.exit (1) end

function find_control (proc, key)
    local names = wanted[key]
    local automatable = proc:to_automatable ()
    for param in automatable:all_automatable_params ():iter () do
        local control = automatable:automation_control (param, false)
        if not control:isnil () then
            local name = control:name ()
            if name == "property-" .. names.lv2 or name == names.vst3 then return control end
        end
    end
    fail ("no control for " .. key)
end

function instrument (session)
    for track in session:get_tracks ():iter () do
        local i = 0
        while true do
            local proc = track:nth_plugin (i)
            if proc:isnil () then break end
            if proc:display_name () == "TAVU DUVE" then return track, proc, i end
            i = i + 1
        end
    end
    fail ("the instrument is not in the session")
end

-- Exporters stay referenced until the end: the engine thread may still be
-- finishing an export when run_export returns, and collecting the exporter
-- then frees its graph under that thread.
exporters = {}

function export (session, name, folder)
    local e = session:simple_export ()
    exporters[#exporters + 1] = e
    e:set_name (name)
    e:set_folder (folder or os.getenv ("TAVU_EXPORT"))
    e:set_range (0, seconds * session:nominal_sample_rate ())
    if not e:set_preset ("6d3c2e4a-7a1b-4b8e-9c55-2f1e0a7b9d31") then fail ("no export preset") end
    if not e:run_export () then fail ("export failed") end
    ARDOUR.LuaAPI.usleep (200000)
end

-- Ardour 7.3's exporter corrupts the heap now and then when the engine runs
-- 1024-sample cycles (the Dummy backend's default), with or without any plug-in
-- on the track; with 8192-sample cycles it has not been seen to.
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if backend:isnil () then fail ("no Dummy backend") end
if backend:set_buffer_size (8192) ~= 0 or backend:buffer_size () ~= 8192 then fail ("cannot set the buffer size") end
local session

if mode == "create" then
    session = create_session (os.getenv ("TAVU_SESSION"), "tavu", 48000)
    if not session then fail ("cannot create the session") end

    local id = format == "LV2" and uri or "TAVU DUVE"
    local info = ARDOUR.LuaAPI.new_plugin_info (id, format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3)
    if info:isnil () then fail ("Ardour does not know the " .. format .. " plug-in") end

    local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
        ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, format,
        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    if tracks:size () ~= 1 then fail ("no track") end

    local track, proc, position = instrument (session)
    local generator = ARDOUR.LuaAPI.new_luaproc (session, "TAVU Test Notes")
    if generator:isnil () then fail ("the note generator script was not found") end
    if track:add_processor_by_index (generator, position, nil, true) ~= 0 then fail ("cannot add the note generator") end

    for key, names in pairs (wanted) do
        find_control (proc, key):set_value (format == "LV2" and names.plain or names.normalised,
                                           PBD.GroupControlDisposition.NoGroup)
    end
    -- The changes reach the plug-in only while the track processes: a first,
    -- discarded export runs it, so that the export below starts from the new values.
    export (session, "warmup", os.getenv ("TAVU_EXPORT") .. "/../warmup")
else
    session = load_session (os.getenv ("TAVU_SESSION"), "tavu")
    if not session then fail ("cannot load the session") end
end

print ("TAVU buffer " .. backend:buffer_size ())

-- The order on the track: generator before instrument.
local track, proc = instrument (session)
local order = {}
local i = 0
while true do
    local p = track:nth_plugin (i)
    if p:isnil () then break end
    order[#order + 1] = p:display_name ()
    i = i + 1
end
print ("TAVU order " .. table.concat (order, ","))

for key, _ in pairs (wanted) do
    print (string.format ("TAVU %s %.6f", key, find_control (proc, key):get_value ()))
end

export (session, mode)

-- After the reload, a snapshot makes the plug-in save its state once more, so that
-- the caller can read what the reloaded instance holds.
if session:save_state (mode == "create" and "" or "reloaded", false, false, false, false, false) ~= 0 then
    fail ("cannot save the session")
end
close_session ()
print ("TAVU done")
