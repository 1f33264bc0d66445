/*
 * Walks the top-level windows and collects those of the tooltip class whose owner is the given
 * window; the search state reaches the callback through its LPARAM.
 */
#include "OwnedTooltips.h"

std::vector<HWND> OwnedTooltips(HWND Owner, bool VisibleOnly)
{
    struct Search {
        HWND owner;
        bool visibleOnly;
        std::vector<HWND> found;
    } search{Owner, VisibleOnly, {}};
    EnumWindows(
        [](HWND Window, LPARAM Data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(Data);
            char name[64] = {};
            GetClassNameA(Window, name, sizeof name);
            if (lstrcmpiA(name, "tooltips_class32") == 0 && GetWindow(Window, GW_OWNER) == s.owner &&
                (!s.visibleOnly || IsWindowVisible(Window)))
                s.found.push_back(Window);
            // FALSE would end the walk at this window, and the owner may have more tooltips.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
