#pragma once

class TaskReport;

// Encodes a decoded message, decodes that body into a fresh message of the
// same class and requires the second encoding to equal the first: whatever a
// body held, once read it travels unchanged. Where a message can hold equal
// values that encode differently, `canonical` rewrites both messages into one
// form first. Aborts with both bodies on a mismatch, so that the fuzzer
// records the input.
//
// Two cases that look unstable are not: a NaN read from a body is a quiet
// NaN, which widening to a double and narrowing back keep bit for bit; and
// equal map keys are all kept on reading and written back in the order read.
void requireStableEncoding(TaskReport& decoded, TaskReport& fresh, void (*canonical)(TaskReport&) = nullptr);
