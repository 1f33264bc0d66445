/*
 * Passes a loaded component to its field's setter, ignoring unpublished names.
 */
#include "TPublished.h"

void TPublished::BindField(std::string_view Name, TComponent* Component) const
{
    if (const auto found = fields_.find(Name); found != fields_.end()) found->second(Component);
}
