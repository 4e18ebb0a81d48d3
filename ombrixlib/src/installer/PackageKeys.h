// The package keys this build trusts (PEM public keys, one after another; empty by default).
// The build writes the text from its TARNWICK_PACKAGE_KEYS setting.
#pragma once

extern const char kBuildPackageKeys[];
