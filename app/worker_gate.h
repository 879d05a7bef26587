// Keeps the worker threads away from the shared state once the exit routine
// has begun.
//
// A worker holds a pass around each use of the connection, the shared texts
// and each control write. Closing the gate refuses every later pass; the exit
// routine releases the shared state only when no pass is out. A worker that
// held its pass across a long driver call asks IsClosed() when the call
// returns and then touches nothing more.
#pragma once

#include <mutex>

class WorkerGate {
public:
    class Pass {
    public:
        Pass() = default;
        Pass(Pass&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Pass& operator=(Pass&& other) noexcept;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass() { Leave(); }

        // False for the empty pass of a closed gate.
        explicit operator bool() const { return gate_ != nullptr; }
        void Leave();

    private:
        friend class WorkerGate;
        explicit Pass(WorkerGate* gate) : gate_(gate) {}
        WorkerGate* gate_ = nullptr;
    };

    WorkerGate() = default;
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    // A pass while the gate is open, an empty one once it has been closed.
    Pass Enter();
    // Refuses every later Enter. True when no pass is out, so that the state
    // the passes guard may be released.
    bool Close();
    bool IsClosed() const;

private:
    mutable std::mutex mutex_;
    int inside_ = 0;
    bool closed_ = false;
};
