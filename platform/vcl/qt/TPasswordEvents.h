#pragma once
// Keeps a password box's characters out of the accessibility events: the toolkit's line edit
// reports each character typed, removed or replaced with the character itself, password or not,
// and the bridge passes it on to every listening client. Those events go on with the box's mask
// character in place of each character; every other event goes on unchanged.
// All methods: main thread.

class QAccessibleEvent;

class TPasswordEvents {
public:
    // Puts the filter between the toolkit's events and the platform's bridge.
    static void Install();
    // The filter itself, as the toolkit calls it for every event.
    static void Update(QAccessibleEvent* Event);
};
