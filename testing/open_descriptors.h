// A figure that grows with every file descriptor the process leaves open, so
// a test can show that stops close what they opened.
#pragma once

// The number of open descriptors where the system lists them; on Windows the
// lowest free descriptor, which a leaked one pushes up just the same.
int OpenDescriptorFigure();
