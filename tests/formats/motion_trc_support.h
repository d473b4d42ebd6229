#ifndef ZEL_TESTS_FORMATS_MOTION_TRC_SUPPORT_H
#define ZEL_TESTS_FORMATS_MOTION_TRC_SUPPORT_H

// TRC texts for the tests: a version-4 header in millimetres and frame lines as the writer
// prints them.

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zeltest {

using TrcSample = std::optional<std::array<double, 3>>;

/// One frame line: the number, the time, then x, y, z per marker or three empty fields.
inline std::string TrcFrame(int number, const std::vector<TrcSample>& markers)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%d\t%.3f", number, (number - 1) / 30.0);
    std::string line = text;
    for (const TrcSample& m : markers) {
        if (m) {
            std::snprintf(text, sizeof(text), "\t%g\t%g\t%g", (*m)[0], (*m)[1], (*m)[2]);
            line += text;
        } else {
            line += "\t\t\t";
        }
    }
    return line + " \n";
}

/// A version-4 file at 30 frames per second whose header counts the names and the frames.
inline std::string Trc(const std::vector<std::string>& names, const std::vector<std::string>& frames,
                       const char* units = "mm", int startFrame = 1)
{
    char values[256];
    std::snprintf(values, sizeof(values), "30\t30\t%zu\t%zu\t%s\t30\t%d\t%zu\n", frames.size(), names.size(), units,
                  startFrame, frames.size());
    std::string text = "PathFileType\t4\t(X/Y/Z)\tfile.trc\n"
                       "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                       "OrigNumFrames\n";
    text += values;
    text += "Frame#\tTime";
    for (const std::string& name : names)
        text += "\t" + name + "\t\t";
    text += "\n\t";
    for (size_t i = 1; i <= names.size(); ++i)
        text += "\tX" + std::to_string(i) + "\tY" + std::to_string(i) + "\tZ" + std::to_string(i);
    text += "\n\n";
    for (const std::string& frame : frames)
        text += frame;
    return text;
}

} // namespace zeltest

#endif
