#pragma once
// The command that gives the module the station's name and password, over each way in.

#include "AnsiString.h"

namespace StationCommand {

// Any thread. Over telnet, as the tool has always sent it: the 2015 form,
// wifi.sta.config("name","password"), each text escaped.
AnsiString OverTelnet(const AnsiString& Name, const AnsiString& Password);

// Any thread. Over the serial console, one line that works on the firmware of every year: the
// table form, which firmware from August 2017 on takes (saved to flash, as the 2015 form saves);
// the 2015 form only where the firmware refuses the table for not being a string; otherwise the
// firmware's own message (a password too short, say) is printed, and nothing else.
AnsiString OverSerialLine(const AnsiString& Name, const AnsiString& Password);

} // namespace StationCommand
