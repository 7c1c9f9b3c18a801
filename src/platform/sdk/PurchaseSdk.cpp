/*
 * Plays the store locally: purchases are answered from settings or from SetAnswer, and nothing
 * leaves the process. The constructor fills the catalogue and the answer; Purchase looks the
 * product up, settles the outcome at once and posts it to the engine, and Tell passes it to the
 * listeners. All state sits in a shared Core that the posted answer holds weakly, so an answer
 * still waiting when the SDK is destroyed is dropped.
 */
#include "platform/sdk/PurchaseSdk.h"

#include <algorithm>

#include "platform/engine/Engine.h"

struct LocalPurchaseSdk::Core {
    std::vector<Product> products;
    bool completes = true;
    PurchaseFailureReason reason = PurchaseFailureReason::UserCancelled;
    std::vector<IPurchaseListener*> listeners;
    std::vector<std::string> calls;
    int receipts = 0;

    // Goes through a copy because a listener may add or remove listeners while being told. If A
    // removes B, B is still in the copy but no longer in the list, so it is skipped and may
    // already be destroyed. A listener added meanwhile is first told of the next answer.
    template <class F>
    void Tell(F fn) {
        auto snapshot = listeners;
        for (IPurchaseListener* l : snapshot)
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) fn(*l);
    }
};

namespace {
std::vector<Product> DefaultCatalogue() {
    return {{"gems_80", "80 Gems", "$0.99", {"gem", 80, "currency"}, ""},
            {"gems_500", "500 Gems", "$4.99", {"gem", 500, "currency"}, ""},
            {"gems_1200", "1200 Gems", "$9.99", {"gem", 1200, "currency"}, ""}};
}
}  // namespace

LocalPurchaseSdk::LocalPurchaseSdk(const Json& s) : core_(std::make_shared<Core>()) {
    core_->products = DefaultCatalogue();
    if (!s.is_object()) return;
    if (s.contains("answer") && s["answer"].is_string())
        core_->completes = s["answer"].get<std::string>() != "failed";
    if (s.contains("failReason") && s["failReason"].is_string()) {
        // An unknown name becomes Unknown; with no name given, UserCancelled stays.
        if (!EnumFromName(s["failReason"].get<std::string>(), core_->reason))
            core_->reason = PurchaseFailureReason::Unknown;
    }
    if (s.contains("products") && s["products"].is_array()) {
        // A given list replaces the default catalogue, even when it is empty.
        core_->products.clear();
        for (const Json& p : s["products"]) {
            if (!p.is_object()) continue;
            Product prod;
            prod.id = p.value("id", std::string());
            prod.title = p.value("title", prod.id);
            prod.price = p.value("price", std::string());
            if (p.contains("payout") && p["payout"].is_object()) {
                const Json& q = p["payout"];
                prod.payout.subtype = q.value("subtype", std::string());
                prod.payout.quantity = q.value("quantity", 0.0);
                prod.payout.type = q.value("type", std::string());
            }
            // Entries without an id are dropped, since Purchase finds products by id.
            if (!prod.id.empty()) core_->products.push_back(prod);
        }
    }
}

LocalPurchaseSdk::~LocalPurchaseSdk() = default;

const std::vector<Product>& LocalPurchaseSdk::Products() const {
    return core_->products;
}

void LocalPurchaseSdk::AddListener(IPurchaseListener* listener) {
    // Adding the same listener twice keeps it once, so it is told once per answer.
    if (std::find(core_->listeners.begin(), core_->listeners.end(), listener) ==
        core_->listeners.end())
        core_->listeners.push_back(listener);
}

void LocalPurchaseSdk::RemoveListener(IPurchaseListener* listener) {
    auto& ls = core_->listeners;
    ls.erase(std::remove(ls.begin(), ls.end(), listener), ls.end());
}

void LocalPurchaseSdk::Purchase(const std::string& productId) {
    core_->calls.push_back("Purchase " + productId);
    Product product;
    // For an unknown id the listener gets a product with only this id set.
    product.id = productId;
    bool known = false;
    for (const auto& p : core_->products)
        if (p.id == productId) {
            product = p;
            known = true;
        }
    // The outcome is fixed here, so a SetAnswer before the posted answer runs does not change it.
    bool completes = known && core_->completes;
    PurchaseFailureReason reason =
        known ? core_->reason : PurchaseFailureReason::ProductUnavailable;
    // Only completed purchases count up: the first gets "local-receipt-1", and a failed one leaves
    // the receipt empty.
    if (completes) product.receipt = "local-receipt-" + std::to_string(++core_->receipts);
    std::weak_ptr<Core> weak = core_;
    auto answer = [weak, product, completes, reason] {
        // Holding the Core also keeps the listener list alive if a listener destroys the SDK while
        // being told.
        auto core = weak.lock();
        if (!core) return;
        if (completes)
            core->Tell([&](IPurchaseListener& l) { l.OnPurchaseProduct(product); });
        else
            core->Tell([&](IPurchaseListener& l) { l.OnPurchaseProductFail(product, reason); });
    };
    // Answered on the main thread in a later frame, as the store's own dialog would.
    if (Engine* e = Engine::Current())
        e->Post(answer, 0);
    else
        answer();
}

void LocalPurchaseSdk::SetAnswer(bool completes, PurchaseFailureReason reason) {
    core_->completes = completes;
    // Used only when purchases fail; an unknown product fails with ProductUnavailable whatever is
    // set here.
    core_->reason = reason;
}

const std::vector<std::string>& LocalPurchaseSdk::calls() const {
    return core_->calls;
}
