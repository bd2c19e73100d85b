#pragma once

// Destination of log text.
class LogOutput {
public:
    virtual ~LogOutput() = default;
    virtual void output(const char* text) = 0;
    // False when the destination could not be set up, so errors must go elsewhere.
    virtual bool isOpen() const { return true; }
};
