// Whether two recordings into folders of PNG frames are the same show: the
// same file names, and every frame decoding to the same pixels (the files'
// bytes may differ). Exit status 0 when they are, 1 when not.
//
//   bench_compare_frames FOLDER_A FOLDER_B
#include "shell/picture_file.h"

#include <algorithm>
#include <cstdlib>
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

// How many pixels differ, within which box, and by how much at most in one
// channel: a few pixels by one step is rounding, a box of them a shape.
std::string whereTheyDiffer(const sszek::platform::Image& x, const sszek::platform::Image& y) {
    long count = 0;
    int left = x.width, top = x.height, right = -1, bottom = -1, most = 0;
    for (int row = 0; row < x.height; ++row)
        for (int col = 0; col < x.width; ++col) {
            const std::size_t i = static_cast<std::size_t>(row) * x.width + col;
            if (x.pixels[i] == y.pixels[i]) continue;
            ++count;
            left = std::min(left, col), right = std::max(right, col);
            top = std::min(top, row), bottom = std::max(bottom, row);
            for (int shift = 0; shift < 24; shift += 8)
                most = std::max(most, std::abs(static_cast<int>((x.pixels[i] >> shift) & 0xFF) -
                                               static_cast<int>((y.pixels[i] >> shift) & 0xFF)));
        }
    return std::to_string(count) + " pixels in " + std::to_string(right - left + 1) + "x" +
           std::to_string(bottom - top + 1) + "+" + std::to_string(left) + "+" + std::to_string(top) + ", by up to " +
           std::to_string(most);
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
        if (x.width != y.width || x.height != y.height) {
            if (differing++ < 5) std::cout << "sizes differ: " << name << "\n";
        } else if (x.pixels != y.pixels) {
            if (differing++ < 5) std::cout << "pixels differ: " << name << " (" << whereTheyDiffer(x, y) << ")\n";
        }
    }
    std::cout << a.size() << " frames, " << differing << " with different pixels\n";
    return differing == 0 ? 0 : 1;
}
