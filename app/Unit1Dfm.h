#pragma once
// The main window's form description: the window, its controls, and the telnet component with
// the handlers bound to its events.

#include "TFormDescription.h"

struct TIdTelnetDescription {
    const char* Name;
    int Port;
    const char* Terminal;
    const char* OnDataAvailable;
    const char* OnConnect;
    const char* OnDisconnect;
};

// Main thread. The description of Form1. Edit6's text, the preset access-point password, is read
// from the settings file each time the window loads.
const TFormDescription& Form1Description();
// Any thread.
const TIdTelnetDescription& IdTelnet1Description();
