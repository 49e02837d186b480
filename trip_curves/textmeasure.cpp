/*
 * Keeps loaded fonts and measured text widths so that repeated drawings reuse them. A font is
 * looked up by face name, pixel size and the device's logical resolution, with a null device keyed
 * as resolution 0. Widths live inside each font, so width() needs a font obtained from this
 * measure. Both stores are bounded: too many fonts drops every font with its widths, and too many
 * kept characters drops every width.
 */
#include "trip_curves/textmeasure.h"

#include <QPaintDevice>

namespace kennlinien {

TextMeasure::Font::Font(const QFont& font, const QPaintDevice* device)
    : m_font(font), m_metrics(font, device), m_ascent(m_metrics.ascent()), m_height(m_metrics.height())
{
}

TextMeasure::Font& TextMeasure::font(const QString& name, int pixelSize, const QPaintDevice* device)
{
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    for (const Entry& e : m_fonts)
        if (e.pixelSize == pixelSize && e.dpiX == dpiX && e.dpiY == dpiY && e.name == name)
            return *e.font;
    if (m_fonts.size() >= kMaxFonts) {
        m_fonts.clear();
        m_characters = 0;
    }
    QFont f;
    // The faces the chart asks for are often missing; the nearest sans-serif face stands in.
    f.setFamilies({name, QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    // The unique_ptr keeps each Font at a fixed address while the vector grows, so returned
    // references stay usable until the next clear.
    m_fonts.push_back({name, pixelSize, dpiX, dpiY, std::make_unique<Font>(f, device)});
    return *m_fonts.back().font;
}

double TextMeasure::width(Font& font, const QString& text)
{
    if (text.isEmpty())
        return 0;
    QHash<QString, double>& widths = font.m_widths;
    const auto found = widths.constFind(text);
    if (found != widths.constEnd())
        return *found;
    const double w = font.m_metrics.horizontalAdvance(text);
    m_measured += static_cast<std::size_t>(text.size());
    // A text longer than kMaxCharacters empties every font's widths and is then not kept, e.g.
    // 70000 characters: 0 + 70000 exceeds 65536.
    if (m_characters + static_cast<std::size_t>(text.size()) > kMaxCharacters) {
        for (Entry& e : m_fonts)
            e.font->m_widths.clear();
        m_characters = 0;
    }
    if (static_cast<std::size_t>(text.size()) <= kMaxCharacters) {
        widths.insert(text, w);
        m_characters += static_cast<std::size_t>(text.size());
    }
    return w;
}

} // namespace kennlinien
