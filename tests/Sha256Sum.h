#ifndef BRIXHOLD_TESTS_SHA256SUM_H
#define BRIXHOLD_TESTS_SHA256SUM_H

// The reference the launcher's SHA-256 is checked against: what sha256sum gives for a
// message, sent to its standard input through a pipe, and a digest written as it writes it.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "launcher/Sha256.h"

// A digest in sha256sum's 64 small hexadecimal digits.
inline std::string Hex(const unsigned char (&digest)[Sha256Size])
{
    const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

// The 64 hexadecimal digits sha256sum gives for the size bytes at message, or an empty
// string when it could not be run.
inline std::string Sha256SumOf(const unsigned char* message, size_t size)
{
    int toSum[2] = {-1, -1};
    int fromSum[2] = {-1, -1};
    if (pipe(toSum) != 0 || pipe(fromSum) != 0) {
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toSum[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromSum[1], 1);
    posix_spawn_file_actions_addclose(&actions, toSum[1]);
    posix_spawn_file_actions_addclose(&actions, fromSum[0]);
    char program[] = "sha256sum";
    char* const arguments[] = {program, nullptr};
    pid_t sum = 0;
    const int spawned = posix_spawnp(&sum, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toSum[0]);
    close(fromSum[1]);
    // sha256sum writes its one line only once it has read everything.
    bool written = spawned == 0;
    for (size_t sent = 0; written && sent < size;) {
        const ssize_t count = write(toSum[1], message + sent, size - sent);
        written = count > 0;
        sent += written ? static_cast<size_t>(count) : 0;
    }
    close(toSum[1]);
    char line[128];
    size_t length = 0;
    for (ssize_t count = 1; count > 0 && length < sizeof line;) {
        count = read(fromSum[0], line + length, sizeof line - length);
        length += count > 0 ? static_cast<size_t>(count) : 0;
    }
    close(fromSum[0]);
    int status = 1;
    const bool ended = spawned == 0 && waitpid(sum, &status, 0) == sum;
    if (!written || !ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || length < 64) {
        return "";
    }
    return std::string(line, 64);
}

#endif
