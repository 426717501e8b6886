#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probar {

// Image files are often copied from systems that ignore letter case in file names, so names
// are matched here without regard to case.

// The path of the file in dir whose name is name (ignoring case), preferring the exact name;
// empty when there is no such file. Folders do not count.
std::string FindImageFile(const std::string& dir, const std::string& name);
// The same over several folders: the first folder that holds the file wins.
std::string FindImageFile(const std::vector<std::string>& dirs, const std::string& name);

// Every entry of dir whose name ends in ".a90" (ignoring case), folders included, in the order
// the file system lists them, as full paths. Empty when dir cannot be read.
std::vector<std::string> FirmwareImageEntries(const std::string& dir);
// The same over several folders, in their order; a name an earlier folder holds (ignoring
// case) is left out of the later ones, since the boot manager never reaches those files.
std::vector<std::string> FirmwareImageEntries(const std::vector<std::string>& dirs);

bool IsRegularFile(const std::string& path);

// The file name part of a path (after the last '/').
std::string FileNamePart(const std::string& path);

// The report line of one image file for the about box: "App: " and the application's version
// text, then "  Boot: " and the boot loader's text for each boot loader text above it;
// "File not found" when no file is at path; empty for an unreadable image or one without texts.
// image: a memory image of kImageCapacity bytes to read the file into.
std::string GetFirmwareVersions(const std::string& path, uint8_t* image);

// "Version 1.1.0, Build 104".
std::string FormatVersionText(int major, int minor, int release, int build);

}  // namespace probar
