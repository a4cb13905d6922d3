-- The task of scripts/ardour-presets-check.sh, run by ardour7-lua: a new session with one
-- stereo track, the plug-in inserted as LV2 and as VST3, and every factory preset looked up
-- by its name as Ardour's preset menu lists it; the LV2 ones are also loaded. Settings from
-- the environment:
--   VELMORANT_SESSION  session folder
--   VELMORANT_PRESETS  the presets' names, one a line
-- Prints "VELMORANT-PRESETS <format> <found> <loaded>" per format, then "VELMORANT-TASK-DONE".

local function say (text) io.stderr:write ("[velmorant] " .. tostring (text) .. "\n") end
local function fail (text) say ("FAILED: " .. text) os.exit (2) end

local pluginUri = "https://velmorant.example.org/plugins/fuzz"
local names = {}
for line in (os.getenv ("VELMORANT_PRESETS") or ""):gmatch ("[^\n]+") do names[#names + 1] = line end
if #names == 0 then fail ("no preset names") end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend or backend:isnil () then fail ("no Dummy backend") end
backend:set_sample_rate (48000)
backend:set_buffer_size (512)

local session = create_session (os.getenv ("VELMORANT_SESSION"), "presets", 48000)
if not session then fail ("cannot create the session") end
local track = session:new_audio_track (2, 2, nil, 1, "Guitar", -1, ARDOUR.TrackMode.Normal, true):front ()

for _, format in ipairs ({ "LV2", "VST3" }) do
	local type = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
	local processor = ARDOUR.LuaAPI.new_plugin (session, format == "LV2" and pluginUri or "Velmorant Fuzz", type, "")
	if processor:isnil () then fail ("no " .. format .. " plug-in") end
	track:add_processor_by_index (processor, 0, nil, true)
	local plugin = processor:to_insert ():plugin (0)

	local found, loaded = 0, 0
	for _, name in ipairs (names) do
		local preset = plugin:preset_by_label (name)
		if preset and preset.valid then
			found = found + 1
			say (format .. " lists \"" .. name .. "\" as " .. preset.uri)
			-- Ardour 7.3 loads a VST3 preset by telling its editor thread, which a headless
			-- session does not run: only the LV2 presets are loaded here.
			if format == "LV2" and plugin:load_preset (preset) then loaded = loaded + 1 end
		else
			say (format .. " does not list \"" .. name .. "\"")
		end
	end
	say ("VELMORANT-PRESETS " .. format .. " " .. found .. " " .. loaded)
	plugin, processor = nil, nil
end

say ("VELMORANT-TASK-DONE")
-- The session is closed with no reference of ours left into it.
track, session = nil, nil
collectgarbage ()
collectgarbage ()
close_session ()
