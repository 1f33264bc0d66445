/*
 * Composes the texts for serial line failures purely from the values passed in; no function here
 * looks at a line or keeps state between calls.
 */
#include "SerialMessage.h"

#include <string>

namespace SerialMessage {

AnsiString SpeedRefused(const AnsiString& Line, int Speed)
{
    return Line + " cannot run at " + std::to_string(Speed) + " bit/s; the module's console runs at " +
           std::to_string(ConsoleSpeed) + ".";
}

AnsiString NotFound(const AnsiString& Line, const std::vector<AnsiString>& Lines)
{
    // An empty list gets its own sentence, since the general one would end in a colon with nothing
    // after it.
    if (Lines.empty()) return Line + " was not found. This computer has no serial lines.";
    AnsiString list;
    // The comma goes before a name once the list has text: COM1 and COM3 give "COM1, COM3".
    for (const AnsiString& name : Lines) list += (list.empty() ? "" : ", ") + name;
    return Line + " was not found. Serial lines on this computer: " + list + ".";
}

AnsiString PermissionDenied(const AnsiString& Line, const AnsiString& Group)
{
    // Without a group name there is no command to suggest.
    if (Group.empty()) return "Permission denied on " + Line + ".";
    // $USER stays as written, for the reader's shell to expand.
    return "Permission denied on " + Line + ": it belongs to the group " + Group + ". Join it (sudo usermod -a -G " +
           Group + " $USER), then log out and in again: the new group counts from the next login.";
}

AnsiString InUse(const AnsiString& Line) { return Line + " is in use by another program."; }

AnsiString Gone(const AnsiString& Line) { return Line + " is gone: the cable was unplugged or the adapter failed."; }

AnsiString Stalled(const AnsiString& Line) { return Line + " takes no more bytes: the adapter has stopped sending."; }

AnsiString LineTooLong(size_t Length, size_t Limit)
{
    return "Nothing was sent: the line is " + std::to_string(Length) +
           " bytes long, and the module's serial console takes at most " + std::to_string(Limit) + ".";
}

AnsiString NotASerialLine(const AnsiString& Line) { return Line + " is not a serial line."; }

AnsiString OpenFailed(const AnsiString& Line, const AnsiString& SystemText)
{
    // No full stop is added; SystemText ends the message as it comes.
    return Line + " could not be opened: " + SystemText;
}

} // namespace SerialMessage
