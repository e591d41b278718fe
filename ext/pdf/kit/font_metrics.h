// The metrics of the 14 standard fonts, which every reader has and no document embeds. The table is made by
// the build from the AFM files (make_font_metrics.py).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kiv {

enum class PdfEncoding : std::uint8_t { builtin, winansi, macroman };

struct PdfFontMetrics {
    std::string_view name;
    int cap_height;  // in thousandths of the font size, as are the rest
    int ascender;
    int descender;  // below the baseline, so negative
    bool symbolic;  // Symbol and ZapfDingbats, which have only their built-in encoding
    std::array<std::uint16_t, 256> builtin;
    std::array<std::uint16_t, 256> winansi;
    std::array<std::uint16_t, 256> macroman;

    const std::array<std::uint16_t, 256>& widths(PdfEncoding encoding) const {
        switch (encoding) {
            case PdfEncoding::winansi: return winansi;
            case PdfEncoding::macroman: return macroman;
            case PdfEncoding::builtin: break;
        }
        return builtin;
    }
};

inline constexpr size_t standard_font_count = 14;

extern const std::array<PdfFontMetrics, standard_font_count> standard_font_metrics;

}  // namespace kiv
