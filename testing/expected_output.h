// The fixed texts the programs print, written out once for every test that
// compares standard output: both banners, korvex's syntax message and the
// frame of a fatal error.
#pragma once

#include <string>

inline constexpr char kKorvexBanner[] =
    "korvex - .bsp to .map decompiler version 0.9\n"
    "\n"
    "Rebuilds the entities and brushes of a compiled level as map source.\n"
    "Written by the korvex developers; free to use and share.\n"
    "\n";

inline constexpr char kKorvexSyntax[] =
    "Syntax:\n"
    "   korvex.exe input.bsp output.map\n"
    "\n"
    "  Reads input.bsp and writes output.map.\n";

inline constexpr char kPellixBanner[] =
    "pellix - anti bsp decompiling program version 0.9\n"
    "\n"
    "Keeps one texinfo per set of surface flags for the brush sides of a level.\n"
    "Written by the pellix developers; free to use and share.\n";

inline constexpr char kErrorFrame[] = "\n************ ERROR ************\n";

// What a fatal stop prints: the frame, the message and a line end.
inline std::string Framed(const std::string& message) { return kErrorFrame + message + "\n"; }
