#pragma once
// The in-app purchase SDK as the game uses it: a catalogue of products, a purchase request and
// a listener told, on the main thread in a later frame, that a purchase completed or failed.
//
// The local stand-in never charges anything. It answers from settings:
//   "purchases": {"answer": "completed" | "failed", "failReason": "UserCancelled",
//                 "products": [{"id": "gems_80", "title": "80 Gems", "price": "$0.99",
//                               "payout": {"subtype": "gem", "quantity": 80, "type": "currency"}}]}
// and tests may change the answer at any time.

#include <memory>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/json/Reflect.h"

enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    SignatureInvalid,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown
};
VC_ENUM_NAMES(PurchaseFailureReason, "PurchasingUnavailable", "ExistingPurchasePending",
              "ProductUnavailable", "SignatureInvalid", "UserCancelled", "PaymentDeclined",
              "DuplicateTransaction", "Unknown");

struct ProductPayout {
    std::string subtype;  // "gem" is the one the game pays out
    double quantity = 0;
    std::string type;
};

struct Product {
    std::string id;
    std::string title;
    std::string price;  // as the store shows it
    ProductPayout payout;
    std::string receipt;  // set on a completed purchase
};

class IPurchaseListener {
public:
    virtual ~IPurchaseListener() = default;
    virtual void OnPurchaseProduct(const Product& product) = 0;
    virtual void OnPurchaseProductFail(const Product& product, PurchaseFailureReason reason) = 0;
};

class IPurchaseSdk {
public:
    virtual ~IPurchaseSdk() = default;
    virtual const std::vector<Product>& Products() const = 0;
    // A listener must be removed before it dies.
    virtual void AddListener(IPurchaseListener* listener) = 0;
    virtual void RemoveListener(IPurchaseListener* listener) = 0;
    // Starts buying a product; the answer comes later. An unknown id fails with
    // ProductUnavailable.
    virtual void Purchase(const std::string& productId) = 0;
};

class LocalPurchaseSdk : public IPurchaseSdk {
public:
    explicit LocalPurchaseSdk(const Json& settings);
    ~LocalPurchaseSdk() override;

    const std::vector<Product>& Products() const override;
    void AddListener(IPurchaseListener* listener) override;
    void RemoveListener(IPurchaseListener* listener) override;
    void Purchase(const std::string& productId) override;

    // How the next purchases are answered.
    void SetAnswer(bool completes,
                   PurchaseFailureReason reason = PurchaseFailureReason::UserCancelled);
    // Every request the game made, in order ("Purchase gems_80").
    const std::vector<std::string>& calls() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};
