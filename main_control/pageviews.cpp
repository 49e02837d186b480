#include "main_control/pageviews.h"

#include <algorithm>

namespace {

// Inserts `item` of place `place` after every item of its place or an earlier one.
template <typename T>
void insertAt(std::vector<T*>& list, T* item, WalkPlace place, const std::vector<WalkPlace>& places)
{
    const auto at = std::upper_bound(places.begin(), places.end(), place);
    list.insert(list.begin() + (at - places.begin()), item);
}

template <typename View>
std::vector<WalkPlace> placesOf(const std::vector<View*>& views)
{
    std::vector<WalkPlace> places;
    for (View* v : views)
        places.push_back(dynamic_cast<ControlPage*>(v)->walkPlace());
    return places;
}

template <typename View>
void addView(std::vector<View*>& views, ControlPage* page)
{
    if (View* view = dynamic_cast<View*>(page))
        insertAt(views, view, page->walkPlace(), placesOf(views));
}

} // namespace

void PageWalk::add(ControlPage* page)
{
    std::vector<WalkPlace> places;
    for (ControlPage* p : m_pages)
        places.push_back(p->walkPlace());
    insertAt(m_pages, page, page->walkPlace(), places);
    addView(m_breaker, page);
    addView(m_blocks, page);
    addView(m_records, page);
    addView(m_ixo, page);
    addView(m_firmware, page);
    addView(m_trends, page);
}
