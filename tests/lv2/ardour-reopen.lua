-- Opens an Ardour session with the "None (Dummy)" backend, prints what
-- Ardour shows for the Janglebolt plug-in, runs it, and saves the session
-- again. The environment names the session folder (SESSION_FOLDER), the
-- snapshot to open (SESSION_SNAPSHOT) and the one to save (SAVE_AS).
local folder, snapshot, saved = os.getenv ("SESSION_FOLDER"), os.getenv ("SESSION_SNAPSHOT"), os.getenv ("SAVE_AS")
assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
local session = load_session (folder, snapshot)
assert (session, "Ardour could not open the session")
local found = 0
for route in session:get_routes ():iter () do
  local i = 0
  while true do
    local processor = route:nth_plugin (i)
    if processor:isnil () then break end
    if processor:name () == "Janglebolt" then
      found = found + 1
      local plugin = processor:to_insert ():plugin (0)
      print ("plugin", plugin:unique_id (), "active", processor:active ())
      for symbol, index in pairs ({ mix = 10, material = 8, enabled = 16 }) do
        local value = ARDOUR.LuaAPI.get_processor_param (processor, index, true)
        print ("control", symbol, value)
      end
    end
    i = i + 1
  end
end
assert (found == 1, "the session holds " .. found .. " Janglebolt plug-ins")
-- A second of the engine, as a user's session runs before it is saved.
ARDOUR.LuaAPI.usleep (1000000)
session:save_state (saved, false, false, false, false, false)
close_session ()
print ("saved", saved)
