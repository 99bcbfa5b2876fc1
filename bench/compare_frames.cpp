// Whether two recordings into folders of PNG frames are the same show: the
// same file names, and every frame decoding to the same pixels (the files'
// bytes may differ). Exit status 0 when they are, 1 when not.
//
//   bench_compare_frames FOLDER_A FOLDER_B
#include "shell/picture_file.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <string>

namespace {

std::set<std::string> names(const std::filesystem::path& folder) {
    std::set<std::string> found;
    // Frames only: the recording's hidden list of them is no picture.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".png") found.insert(e.path().filename().string());
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_compare_frames FOLDER_A FOLDER_B\n";
        return 2;
    }
    const auto a = names(argv[1]), b = names(argv[2]);
    if (a != b) {
        std::cout << "different frames: " << a.size() << " files against " << b.size() << "\n";
        return 1;
    }
    long differing = 0;
    for (const std::string& name : a) {
        const auto x = sszek::shell::readPng(std::string(argv[1]) + "/" + name);
        const auto y = sszek::shell::readPng(std::string(argv[2]) + "/" + name);
        if (x.width != y.width || x.height != y.height || x.pixels != y.pixels) {
            if (differing++ < 5) std::cout << "pixels differ: " << name << "\n";
        }
    }
    std::cout << a.size() << " frames, " << differing << " with different pixels\n";
    return differing == 0 ? 0 : 1;
}
