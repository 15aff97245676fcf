#pragma once

namespace pellacorda {

// Whether a sale is being cancelled right now; the sales history tells it, and leaving the
// system waits for it.
class SaleCancellationActivity
{
public:
    virtual ~SaleCancellationActivity() = default;
    virtual bool isCancelling() const = 0;
};

} // namespace pellacorda
