#pragma once

// Marker of a tool board on the bench: an entry "./toolboard" (file or
// directory) in the working directory. Looked for once per process.
class ToolBoard
{
public:
    // Safe to call first from several threads at once.
    static bool on();

private:
    static bool m_on;
};
