// The statically linked plug-in host finds its folder, and the pictures in
// it, by the mapped nplumera.so: a benchmark maps the built one as the
// loaded library would be.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

inline bool mapBuiltPlugin(const std::string& folder) {
    const std::string library = folder + "/nplumera.so";
    const int fd = open(library.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED) {
        std::fprintf(stderr, "cannot map %s\n", library.c_str());
        if (fd >= 0) close(fd);
        return false;
    }
    close(fd);
    return true;
}
