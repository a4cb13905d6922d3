-- One task of scripts/ardour-check.sh, run by ardour7-lua (one task per process: the
-- headless session does not survive a second export). Settings come from the environment:
--   VELMORANT_TASK     "record" (a new session with one stereo track and a recorded take),
--                      "insert" (load it, insert the plug-in, set it, export, save),
--                      "reopen" (load the saved session and export again) or
--                      "mix0" (load the saved session, set the plug-in's mix to 0, export, save)
--   VELMORANT_FORMAT   "LV2" or "VST3"
--   VELMORANT_SESSION  session folder; VELMORANT_EXPORT  export folder; VELMORANT_NAME  file name
--   VELMORANT_PRESET   export preset id (32-bit float WAV)
-- Prints "VELMORANT-TASK-DONE" once the work is saved and exported, and the plug-in's latency as
-- Ardour reads it ("latency N") after an export. The script's references into the session are
-- released before the session is closed.

local function say (text) io.stderr:write ("[velmorant] " .. tostring (text) .. "\n") end
local function fail (text) say ("FAILED: " .. text) os.exit (2) end

local task = os.getenv ("VELMORANT_TASK")
local format = os.getenv ("VELMORANT_FORMAT")
local sessionDir = os.getenv ("VELMORANT_SESSION")
local exportDir = os.getenv ("VELMORANT_EXPORT")
local exportName = os.getenv ("VELMORANT_NAME")
local preset = os.getenv ("VELMORANT_PRESET")
local sessionName = "check"
local pluginUri = "https://velmorant.example.org/plugins/fuzz"

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend or backend:isnil () then fail ("no Dummy backend") end
backend:set_device_name ("Sine Wave") -- the recorded take: a sine on each input
backend:set_sample_rate (48000)
backend:set_buffer_size (512)

local function wait (seconds) ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000)) end

-- Everything the tasks hold of the session, released before it closes.
local session, track, plugin, c

-- The plug-in's controls by the names the host gives them.
local function controls (plugin)
	local result = {}
	local automatable = plugin:to_automatable ()
	for param in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (param, false)
		if not control:isnil () then
			local name = control:name ():gsub ("^property%-" .. pluginUri:gsub ("%p", "%%%0") .. ":", "")
			result[name] = control
		end
	end
	return result
end

local function export ()
	local exporter = session:simple_export ()
	exporter:set_name (exportName)
	exporter:set_folder (exportDir)
	if not exporter:set_preset (preset) then fail ("no export preset " .. preset) end
	if not exporter:run_export () then fail ("export failed") end
	say ("exported " .. exportName)
	if plugin and not plugin:isnil () then say ("latency " .. plugin:signal_latency ()) end
	exporter = nil
end

-- The track of the take, and the plug-in on it if it has one.
local function findTrack ()
	track = session:route_by_name ("Guitar"):to_track ()
	if track:isnil () then fail ("no track") end
	plugin = track:nth_plugin (0)
end

-- Sets a control of the plug-in by its LV2 or VST3 name.
local function set (lv2Name, vst3Name, value)
	c = c or controls (plugin)
	local control = c[format == "LV2" and lv2Name or vst3Name]
	if not control then fail ("no control " .. lv2Name) end
	if type (value) == "function" then value = value (control) end
	control:set_value (value, PBD.GroupControlDisposition.NoGroup)
	say (control:name () .. " = " .. control:get_value ())
end

if task == "record" then
	session = create_session (sessionDir, sessionName, 48000)
	if not session then fail ("cannot create the session") end

	-- No fades when the transport starts or stops: the take plays back exactly as recorded.
	session:cfg ():set_use_transport_fades (false)
	session:cfg ():set_use_monitor_fades (false)

	track = session:new_audio_track (2, 2, nil, 1, "Guitar", -1, ARDOUR.TrackMode.Normal, true):front ()
	-- Left and right go straight through: no panning on the track or the master bus.
	track:panner_shell ():set_bypassed (true)
	session:master_out ():panner_shell ():set_bypassed (true)

	-- Record three seconds of the backend's input.
	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	session:maybe_enable_record (false)
	wait (0.5)
	session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait (3.0)
	session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	while session:transport_rolling () do wait (0.1) end
	wait (1.0)
	session:disable_record (false, true)
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)

	-- The take starts one second into the session: Ardour fades playback in when the transport
	-- starts, and that fade falls on the silence before it.
	local regions = 0
	local takeEnd = 0
	for region in track:playlist ():region_list ():iter () do
		local audio = region:to_audioregion ()
		audio:set_fade_in_active (false)
		audio:set_fade_out_active (false)
		region:set_position (Temporal.timepos_t (48000))
		takeEnd = 48000 + region:length ():samples ()
		regions = regions + 1
	end
	if regions ~= 1 then fail ("recorded " .. regions .. " regions") end
	session:locations ():session_range_location ():set (Temporal.timepos_t (0), Temporal.timepos_t (takeEnd))
	session:save_state ("", false, false, false, false, false)
	say ("recorded and saved")
elseif task == "insert" then
	session = load_session (sessionDir, sessionName)
	if not session then fail ("cannot load the session") end
	findTrack ()

	local pluginType = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
	local name = format == "LV2" and pluginUri or "Velmorant Fuzz"
	plugin = ARDOUR.LuaAPI.new_plugin (session, name, pluginType, "")
	if plugin:isnil () then fail ("no " .. format .. " plug-in " .. name) end
	track:add_processor_by_index (plugin, 0, nil, true)

	-- The middle type (Silicon), the gate at its lowest (Off).
	set ("mode", "Mode", function (control) return control:lower () + (control:upper () - control:lower ()) / 2 end)
	set ("fuzz", "Fuzz", 0.7)
	set ("tone", "Tone", 0.6)
	set ("mix", "Mix", 0.8)
	set ("gate", "Gate", function (control) return control:lower () end)
	wait (0.5) -- the values reach the plug-in with the audio

	export ()
	session:save_state ("", false, false, false, false, false)
	say ("saved")
elseif task == "mix0" then
	session = load_session (sessionDir, sessionName)
	if not session then fail ("cannot load the session") end
	findTrack ()
	if plugin:isnil () then fail ("no plug-in on the track") end
	set ("mix", "Mix", 0.0)
	wait (0.5)

	export ()
	session:save_state ("", false, false, false, false, false)
	say ("saved")
elseif task == "reopen" then
	session = load_session (sessionDir, sessionName)
	if not session then fail ("cannot load the session") end
	findTrack ()
	wait (0.5)
	export ()
else
	fail ("unknown task " .. tostring (task))
end

say ("VELMORANT-TASK-DONE")
c, plugin, track, session = nil, nil, nil, nil
collectgarbage ()
collectgarbage ()
close_session ()
quit ()
