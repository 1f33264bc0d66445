#pragma once
// Base of everything a window owns. The owner destroys its components; a component only
// remembers who owns it.

class TComponent {
public:
    // Main thread.
    explicit TComponent(TComponent* AOwner) : owner_(AOwner) {}
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    virtual ~TComponent() = default;

    // Any thread.
    TComponent* Owner() const { return owner_; }

private:
    TComponent* owner_;
};
