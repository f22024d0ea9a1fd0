// Whether the tests run in continuous integration: the CI environment
// variable is set and not empty. There a test that would skip for want of
// something the machine should have fails instead.
#pragma once

bool RunningInCi();
