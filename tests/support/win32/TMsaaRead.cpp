/*
 * Asks a window for the accessible object of its client area and copies the object's answers into
 * plain C++ values, so that the caller has no COM object or BSTR to release.
 */
#include "TMsaaRead.h"

#include <oleacc.h>

namespace {

// Takes ownership of Text and frees it. The counted length keeps embedded null characters; a null
// BSTR gives an empty string.
std::wstring Take(BSTR Text)
{
    std::wstring out = Text != nullptr ? std::wstring(Text, SysStringLen(Text)) : std::wstring();
    SysFreeString(Text);
    return out;
}

} // namespace

TMsaaRead ReadMsaa(HWND Window)
{
    TMsaaRead read;
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
        object == nullptr)
        return read;
    read.found = true;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (SUCCEEDED(object->get_accName(self, &text))) read.name = Take(text);
    text = nullptr;
    // The result is kept because a refused value and an empty one both end as an empty string.
    read.valueResult = object->get_accValue(self, &text);
    read.value = Take(text);
    text = nullptr;
    if (SUCCEEDED(object->get_accDescription(self, &text))) read.description = Take(text);
    VARIANT role{}, state{};
    // A role may also come as a string; only a number is taken, otherwise the field stays 0.
    if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) read.role = role.lVal;
    if (SUCCEEDED(object->get_accState(self, &state)) && state.vt == VT_I4) read.state = state.lVal;
    object->Release();
    return read;
}
