#pragma once
// Keeps a password box's characters out of the accessibility events: the toolkit's line edit
// reports each character typed, removed or replaced with the character itself, password or not,
// and the bridge passes it on to every listening client. Those events go on with the box's mask
// character in place of each character; every other event goes on unchanged, to the update
// handler that was installed before this filter, or to the platform's bridge where none was.
// All methods: main thread.

class QAccessibleEvent;

class TPasswordEvents {
public:
    // Puts the filter on top of the toolkit's update handlers, chained to the handler that was
    // on top before (the platform's bridge when none was); nothing changes when it is on top.
    static void Install();
    // The filter itself, as the toolkit calls it for every event (or a handler installed after
    // it, which chains to it).
    static void Update(QAccessibleEvent* Event);
};
