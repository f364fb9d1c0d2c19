// Writes the LV2 bundle's description files into a folder (the build runs it
// after linking the plug-in library):
//   janglebolt-lv2-description FOLDER LIBRARY-FILE-NAME

#include "shells/Lv2Turtle.h"

#include <fstream>
#include <iostream>

namespace
{
bool writeFile (const std::string& path, const std::string& text)
{
    // Written beside the target and renamed over it, so that a failed build
    // step never leaves half a description in the bundle.
    const auto temporary = path + ".tmp";
    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    return std::rename (temporary.c_str(), path.c_str()) == 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: janglebolt-lv2-description FOLDER LIBRARY-FILE-NAME\n";
        return 1;
    }

    const std::string folder = argv[1];
    const auto files = janglebolt::lv2::describeBundle (argv[2]);

    for (const auto& [name, text] : { std::pair{ "manifest.ttl", &files.manifest },
                                      std::pair{ "janglebolt.ttl", &files.plugin },
                                      std::pair{ "presets.ttl", &files.presets } })
    {
        if (!writeFile (folder + "/" + name, *text))
        {
            std::cerr << "janglebolt-lv2-description: cannot write " << folder << "/" << name << '\n';
            return 1;
        }
    }
    return 0;
}
