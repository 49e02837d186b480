#pragma once

// The paper a printer's option "media" names, as a page size.

#include <QPageSize>
#include <QString>

namespace printpaper {

// The page size a printer's default paper names ("iso_a4_210x297mm", "na_letter_8.5x11in",
// "A4"); invalid where it names none this can read.
QPageSize pageSizeOf(const QString& media);

} // namespace printpaper
