#ifndef ZEL_TESTS_PLUGIN_WALKBVH_H
#define ZEL_TESTS_PLUGIN_WALKBVH_H

// Two joints, three frames: the hips move along x and z, the chest turns about x.
inline const char* WalkBvh()
{
    return "HIERARCHY\n"
           "ROOT Hips\n"
           "{\n"
           "  OFFSET 0 0 0\n"
           "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
           "  JOINT Chest\n"
           "  {\n"
           "    OFFSET 0 5 0\n"
           "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
           "    End Site\n"
           "    {\n"
           "      OFFSET 0 3 0\n"
           "    }\n"
           "  }\n"
           "}\n"
           "MOTION\n"
           "Frames: 3\n"
           "Frame Time: 0.033333\n"
           "0 10 0 0 0 0 0 0 0\n"
           "1 10 0 5 0 0 10 0 0\n"
           "2 10 0 10 0 0 20 0 0\n";
}

#endif
