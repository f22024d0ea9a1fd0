// The fixed texts the programs print, written out once for every
// whole-program test that compares standard output.
#pragma once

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
