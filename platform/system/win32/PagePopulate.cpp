#include "PagePopulate.h"

// Windows backs a page on first write; nothing here would make that cheaper.
void PopulatePages(void*, size_t) {}
