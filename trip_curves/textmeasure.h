#pragma once

// The chart's fonts and the widths of its texts, kept from one drawing to the next. Working out a
// width shapes the text, and loading a font looks it up in the font database; both cost more than
// drawing most of the chart, and the chart shows the same texts in the same few fonts every time.
//
// A font is kept per face name, pixel size and resolution of the device it is measured for; a
// width per font and text. Memory stays bounded: past a limit, what is kept is dropped and
// measured again as it is needed.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class QPaintDevice;

namespace kennlinien {

class TextMeasure {
public:
    // One loaded font with its metrics for one device resolution.
    class Font {
    public:
        Font(const QFont& font, const QPaintDevice* device);
        const QFont& font() const { return m_font; }
        double ascent() const { return m_ascent; }
        double height() const { return m_height; }

    private:
        friend class TextMeasure;
        QFont m_font;
        QFontMetricsF m_metrics;
        double m_ascent;
        double m_height;
        QHash<QString, double> m_widths;
    };

    // Most fonts and measured characters kept; past either, the kept ones are dropped.
    static constexpr std::size_t kMaxFonts = 32;
    static constexpr std::size_t kMaxCharacters = 1 << 16;

    // The face `name` (falling back to a sans-serif one when missing) at pixelSize, measured for
    // device. The font stays valid until a later call of font() drops the kept fonts.
    Font& font(const QString& name, int pixelSize, const QPaintDevice* device);
    // Width of text in font (one of this measure's), in device pixels.
    double width(Font& font, const QString& text);

    std::size_t fontCount() const { return m_fonts.size(); }
    std::size_t characterCount() const { return m_characters; }
    // The characters measured so far (not those of a width that was kept): the measure's work.
    std::size_t measuredCharacters() const { return m_measured; }

private:
    struct Entry {
        QString name;
        int pixelSize;
        int dpiX;
        int dpiY;
        std::unique_ptr<Font> font;
    };
    std::vector<Entry> m_fonts;
    std::size_t m_characters = 0;
    std::size_t m_measured = 0;
};

} // namespace kennlinien
