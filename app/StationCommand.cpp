#include "StationCommand.h"

#include "LuaString.h"

namespace StationCommand {

namespace {

AnsiString Quoted(const AnsiString& Text) { return "\"" + EscapeLuaString(Text) + "\""; }

} // namespace

AnsiString OverTelnet(const AnsiString& Name, const AnsiString& Password)
{
    return "wifi.sta.config(" + Quoted(Name) + "," + Quoted(Password) + ")";
}

// 2015's firmware checks its first argument with luaL_checklstring, whose message for a table is
// "bad argument #1 to '?' (string expected, got table)"; later firmware refuses the string form
// with "config table not found!", and faults of the table with texts that name a field. Kept
// short: the console takes lines of at most 255 bytes, and a 32-byte name with a 63-byte
// password must fit.
AnsiString OverSerialLine(const AnsiString& Name, const AnsiString& Password)
{
    return "local c,s,p,o,e=wifi.sta.config," + Quoted(Name) + "," + Quoted(Password) +
           " o,e=pcall(c,{ssid=s,pwd=p,save=true})"
           " if not o and e:find\"string exp\" then o,e=pcall(c,s,p) end"
           " if not o then print(e) end";
}

} // namespace StationCommand
