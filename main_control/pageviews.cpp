/*
 * Appends each page to the walk, then to the list of every view its dynamic type implements, so
 * one page can sit in several lists.
 */
#include "main_control/pageviews.h"

namespace {

template <typename View>
void addView(std::vector<View*>& views, ControlPage* page)
{
    if (View* view = dynamic_cast<View*>(page))
        views.push_back(view);
}

} // namespace

void PageWalk::add(ControlPage* page)
{
    m_pages.push_back(page);
    addView(m_breaker, page);
    addView(m_blocks, page);
    addView(m_records, page);
    addView(m_ixo, page);
    addView(m_firmware, page);
    addView(m_trends, page);
}
