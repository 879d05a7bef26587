#include "app/worker_gate.h"

WorkerGate::Pass& WorkerGate::Pass::operator=(Pass&& other) noexcept
{
    if (this != &other) {
        Leave();
        gate_ = other.gate_;
        other.gate_ = nullptr;
    }
    return *this;
}

void WorkerGate::Pass::Leave()
{
    if (gate_ != nullptr) {
        std::lock_guard<std::mutex> lock(gate_->mutex_);
        --gate_->inside_;
        gate_ = nullptr;
    }
}

WorkerGate::Pass WorkerGate::Enter()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
        return Pass();
    }
    ++inside_;
    return Pass(this);
}

bool WorkerGate::Close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    return inside_ == 0;
}

bool WorkerGate::IsClosed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}
