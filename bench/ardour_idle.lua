-- Headless Ardour session that holds one instrument idle, for bench/ardour_idle.sh:
-- a MIDI track with the LV2 plug-in TAVU_URI and no notes, the engine running on
-- the Dummy backend at 48 kHz and 1024-sample cycles, for TAVU_SECONDS seconds.
-- Prints "TAVU ready" once the track exists.
local uri, seconds = os.getenv ("TAVU_URI"), tonumber (os.getenv ("TAVU_SECONDS"))

function fail (text) print ("TAVU error " .. text) os.exit (1) end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if backend:isnil () then fail ("no Dummy backend") end
if backend:set_buffer_size (1024) ~= 0 then fail ("cannot set the buffer size") end

local session = create_session (os.getenv ("TAVU_SESSION"), "idle", 48000)
if not session then fail ("cannot create the session") end
local info = ARDOUR.LuaAPI.new_plugin_info (uri, ARDOUR.PluginType.LV2)
if info:isnil () then fail ("Ardour does not know " .. uri) end
local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
    ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "idle",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
if tracks:size () ~= 1 then fail ("no track") end

print ("TAVU ready")
io.stdout:flush ()
ARDOUR.LuaAPI.usleep (seconds * 1000000)
close_session ()
print ("TAVU done")
