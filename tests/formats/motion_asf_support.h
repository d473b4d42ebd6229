#ifndef ZEL_TESTS_FORMATS_MOTION_ASF_SUPPORT_H
#define ZEL_TESTS_FORMATS_MOTION_ASF_SUPPORT_H

// Hand-written Acclaim skeleton and motion files, and what the Acclaim tests share.

#include "motion_support.h"

#include "formats/motion/kzelasfscene.h"

#include <string>
#include <vector>

namespace zeltest {

/// Every section of a skeleton file: a walker's left leg. lhip has no dof (a dummy), lfoot
/// is a leaf, and the limits of lfemur stand one pair per line.
inline const char kWalkerAsf[] = "# a walker's left leg\n"
                                 ":version 1.10\n"
                                 ":name walker\n"
                                 ":units\n"
                                 "  mass 1.0\n"
                                 "  length 0.45\n"
                                 "  angle deg\n"
                                 ":documentation\n"
                                 "  Written by hand for the tests.\n"
                                 ":root\n"
                                 "  order TX TY TZ RX RY RZ\n"
                                 "  axis XYZ\n"
                                 "  position 0 0 0\n"
                                 "  orientation 0 0 0\n"
                                 ":bonedata\n"
                                 "  begin\n"
                                 "    id 1\n"
                                 "    name lhip\n"
                                 "    direction 1 0 0\n"
                                 "    length 2\n"
                                 "    axis 0 0 0 XYZ\n"
                                 "  end\n"
                                 "  begin\n"
                                 "    id 2\n"
                                 "    name lfemur\n"
                                 "    direction 0 -1 0\n"
                                 "    length 7\n"
                                 "    axis 0 0 20 XYZ\n"
                                 "    dof rx ry rz\n"
                                 "    limits (-160.0 20.0)\n"
                                 "           (-70.0 70.0)\n"
                                 "           (-60.0 70.0)\n"
                                 "  end\n"
                                 "  begin\n"
                                 "    id 3\n"
                                 "    name lfoot\n"
                                 "    direction 0 0 1\n"
                                 "    length 1.5\n"
                                 "    axis 0 0 0 XYZ\n"
                                 "    dof rx rz\n"
                                 "    limits (-45 45) (-inf inf)\n"
                                 "  end\n"
                                 ":hierarchy\n"
                                 "  begin\n"
                                 "    root lhip\n"
                                 "    lhip lfemur\n"
                                 "    lfemur lfoot\n"
                                 "  end\n"
                                 ":skin walker.skin\n";

/// A motion of the walker: every header keyword, three frames.
inline const char kWalkAmc[] = "# three frames of a walk\n"
                               ":FULLY-SPECIFIED\n"
                               ":DEGREES\n"
                               ":ASF-FILE walker.asf\n"
                               ":ASF-PATH .\n"
                               ":KEYFRAME-LIST\n"
                               ":SMPTE 00:00:00:00\n"
                               "1\n"
                               "root 0 0 0 0 0 0\n"
                               "lfemur 10 0 0\n"
                               "lfoot 0 0\n"
                               "2\n"
                               "root 1 0 0 0 45 0\n"
                               "lfemur 20 5 0\n"
                               "lfoot 10 0\n"
                               "3\n"
                               "root 2 0 0 0 90 0\n"
                               "lfemur 30 10 0\n"
                               "lfoot 20 5\n";

/// The lines of an AMC file: frames first to first + count - 1, each with a root line of
/// six values.
inline std::string RootFrames(int first, int count)
{
    std::string text;
    for (int frame = first; frame < first + count; ++frame)
        text += std::to_string(frame) + "\nroot " + std::to_string(frame) + " 0 0 0 0 0\n";
    return text;
}

/// The part of a skeleton file up to and with its root section.
inline const char kRootOnly[] = ":units\n  length 1\n:root\n  order TX TY TZ RZ RY RX\n";

} // namespace zeltest

#endif
