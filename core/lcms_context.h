#pragma once

#include <lcms2.h>
#include <string>

namespace rampolo {

// A LittleCMS context of its own for each file read. LittleCMS reports
// through a handler; we report through outcomes, so its first complaint is
// kept here for the reason instead of reaching the terminal.
class LcmsContext {
public:
    LcmsContext() : context_(cmsCreateContext(nullptr, this))
    {
        if (context_)
            cmsSetLogErrorHandlerTHR(context_, &LcmsContext::keepError);
    }
    ~LcmsContext()
    {
        if (context_)
            cmsDeleteContext(context_);
    }
    LcmsContext(const LcmsContext&) = delete;
    LcmsContext& operator=(const LcmsContext&) = delete;

    // Null when LittleCMS could not allocate one.
    cmsContext get() const { return context_; }
    const std::string& firstError() const { return firstError_; }

private:
    static void keepError(cmsContext context, cmsUInt32Number, const char* text)
    {
        auto* self = static_cast<LcmsContext*>(cmsGetContextUserData(context));
        if (!self || !self->firstError_.empty() || !text)
            return;
        // A reason is one line: the IT8 reader ends some of its texts with
        // a line break.
        std::string line = text;
        for (char& c : line)
            if (c == '\n' || c == '\r' || c == '\t')
                c = ' ';
        line.erase(line.find_last_not_of(' ') + 1);
        self->firstError_ = line;
    }

    cmsContext context_;
    std::string firstError_;
};

} // namespace rampolo
