#include "meta/Shop.h"

#include "core/GameDataManager.h"
#include "meta/GUI_Equipment.h"
#include "meta/GUI_Payout.h"
#include "online/FacebookManager.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Random.h"
#include "platform/engine/Services.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Widgets.h"
#include "presentation/SoundManager.h"

namespace {
bool LoggedIn() {
    return FacebookManager::instance && FacebookManager::instance->isLoggedIn();
}
void Say(const Ref<Text>& label, const std::string& text, bool good) {
    if (!label) return;
    label->text = text;
    label->color = good ? Color{0.45f, 0.92f, 0.45f, 1} : Color{1, 0.36f, 0.33f, 1};
}
}  // namespace

// ---- the store's answers --------------------------------------------------------------------

ShopManager* ShopManager::instance = nullptr;

void ShopManager::Awake() {
    instance = this;
    Services::purchases().AddListener(this);
}

void ShopManager::OnDestroy() {
    if (instance == this) instance = nullptr;
    Services::purchases().RemoveListener(this);
}

void ShopManager::OnPurchaseProduct(const Product& targetProduct) {
    GameDataManager* gdm = GameDataManager::instance;
    const ProductPayout& p = targetProduct.payout;
    int gems = static_cast<int>(p.quantity);
    bool isGem = p.subtype == "gem";
    if (isGem && gdm) gdm->playerData.gems += gems;
    // Saved before the banner and the sound say the gems arrived.
    if (gdm) gdm->DoSavePlayerDataToLocal();
    if (isGem) {
        if (gemPayout) gemPayout->DoActivate(gems);
        if (LoggedIn())
            Analytics::AddResourceEvent(Analytics::FlowType::Source, "gem", gems, "iap",
                                        targetProduct.id);
    }
    PlaySFX("SFX_BUY");
    Say(textResult, isGem ? "+" + std::to_string(gems) + " gems" : "Purchase complete", true);
    if (LoggedIn())
        Analytics::AddBusinessEvent(p.type, static_cast<int>(p.quantity), p.subtype,
                                    targetProduct.id, "iap", targetProduct.receipt);
}

void ShopManager::OnPurchaseProductFail(const Product& product, PurchaseFailureReason reason) {
    Log::Info(std::string("ZZ = ") + EnumName(reason));
    std::string what = product.title.empty() ? product.id : product.title;
    Say(textResult,
        "Purchase of " + what + " failed (" + EnumName(reason) + "); nothing was charged", false);
    PlaySFX("SFX_UI_NEGATIVE");
}

void Shop_GemProduct::Start() {
    for (const auto& p : Services::purchases().Products())
        if (p.id == productId) {
            if (textTitle) textTitle->text = p.title;
            if (textPrice) textPrice->text = p.price;
        }
}

void Shop_GemProduct::DoPurchase() {
    Services::purchases().Purchase(productId);
}

// ---- offers for gems ------------------------------------------------------------------------

bool Shop_Item::DoCheckCostFulfill() const {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return false;
    switch (costCurrency) {
        case Currency::Gems:
            return gdm->playerData.gems >= costQuantity;
        case Currency::Gold:
            return gdm->playerData.goldCoins >= costQuantity;
    }
    return false;
}

void Shop_Item::DoConfirmPurchase() {
    if (GameDataManager* gdm = GameDataManager::instance) gdm->DoSavePlayerDataToLocal();
    PlaySFX("SFX_BUY");
    if (LoggedIn())
        Analytics::AddResourceEvent(Analytics::FlowType::Sink, "gem", costQuantity, "iap", itemID);
}

void Shop_Item_GemForCore::DoConfirmPurchase() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    gdm->playerData.gems -= costQuantity;
    gdm->DoAddCoreQuantityByEquipmentType(coreType, corePayout);
    Shop_Item::DoConfirmPurchase();
}

void Shop_Item_GemForGold::DoConfirmPurchase() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    gdm->playerData.gems -= costQuantity;
    gdm->playerData.goldCoins = Mathf::AddClamped(gdm->playerData.goldCoins, goldPayout);
    Shop_Item::DoConfirmPurchase();  // saves before the banner shows the gold
    if (panelGoldPayout) panelGoldPayout->DoActivate(goldPayout);
}

Rarity Shop_Item_GemForItem::RarityFor(float w) const {
    float l = randomLegendaryChance, e = randomEpicChance, r = randomRareChance;
    if (w <= l) return Rarity::Legendary;
    if (w <= l + e) return Rarity::Epic;
    if (w > l + e + r) Log::Warning("should not happen = " + std::to_string(w));
    return Rarity::Rare;
}

void Shop_Item_GemForItem::DoConfirmPurchase() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    gdm->playerData.gems -= costQuantity;
    for (int i = 0; i < payoutQuantity; ++i) {
        const Equipment* def = nullptr;
        Rarity rarity = Rarity::Common;
        if (dropType == DropType::Fixed) {
            def = gdm->equipmentData ? gdm->equipmentData->DoGetEquipmentByid(fixedEquipmentID)
                                     : nullptr;
        } else {
            float v = Random::value();
            EquipmentType slot = v <= 0.33f   ? EquipmentType::Weapon
                                 : v <= 0.66f ? EquipmentType::Hat
                                              : EquipmentType::Ring;
            rarity = RarityFor(Random::value());
            def = gdm->DoGetRandomEquipment(WorldName::Unspecified, slot);
        }
        if (!def) continue;
        SaveEquipment piece(*def, rarity);
        if (ShopManager::instance) ShopManager::instance->recentNewEquipments.push_back(piece);
        gdm->playerData.DoAddEquipmentToPlayerData(piece);
    }
    Shop_Item::DoConfirmPurchase();
}

// ---- dialogs --------------------------------------------------------------------------------

void GUI_PurchaseSuccess::DoShow(Shop_Item& targetItem) {
    entity().SetActive(true);
    if (panelMain) panelMain->Play("PAYOUT_APPEAR", 0, 0);
    if (itemIcon) itemIcon->sprite = targetItem.itemIcon;
    if (itemName) itemName->text = targetItem.itemName;
    ShopManager* shop = ShopManager::instance;
    bool pieces = shop && !shop->recentNewEquipments.empty();
    if (panelRecentEquipments) panelRecentEquipments->SetActive(pieces);
    if (!pieces) return;
    for (size_t i = 0; i < shop->recentNewEquipments.size() && i < recentEquipmentsIcons.size();
         ++i) {
        if (!recentEquipmentsIcons[i]) continue;
        recentEquipmentsIcons[i]->entity().SetActive(true);
        recentEquipmentsIcons[i]->DoSetEquipment(shop->recentNewEquipments[i]);
    }
    shop->recentNewEquipments.clear();
}

void GUI_PurchaseSuccess::DoHide() {
    entity().SetActive(false);
}

void GUI_PurchaseConfirmation::DoActivate(Shop_Item& targetItem) {
    entity().SetActive(true);
    currentItem = &targetItem;
    if (itemName) itemName->text = targetItem.itemName;
    if (itemIcon) itemIcon->sprite = targetItem.itemIcon;
    if (costCurrencyIcon)
        costCurrencyIcon->sprite =
            targetItem.costCurrency == Shop_Item::Currency::Gems ? iconGem : iconGold;
    if (costCurrencyQuantity) costCurrencyQuantity->text = std::to_string(targetItem.costQuantity);
    Say(textResult, "", true);
}

void GUI_PurchaseConfirmation::DoCheckCostFulfill() {
    Shop_Item* item = currentItem.get();
    if (item && item->DoCheckCostFulfill()) {
        ConfirmPurchase();
        return;
    }
    PlaySFX("SFX_DEBUFF");
    bool gems = !item || item->costCurrency == Shop_Item::Currency::Gems;
    Say(textResult, gems ? "Not enough gems" : "Not enough gold", false);
}

void GUI_PurchaseConfirmation::ConfirmPurchase() {
    Shop_Item* item = currentItem.get();
    if (!item) return;
    item->DoConfirmPurchase();
    if (purchaseSuccess) purchaseSuccess->DoShow(*item);
    DoDeactivate();
}

void GUI_PurchaseConfirmation::DoDeactivate() {
    entity().SetActive(false);
}

void Shop_OfferButton::Start() {
    auto* item = GetComponent<Shop_Item>();
    if (!item) return;
    if (textName) textName->text = item->itemName;
    if (textCost) textCost->text = std::to_string(item->costQuantity);
}

void Shop_OfferButton::DoOpenConfirmation() {
    if (auto* item = GetComponent<Shop_Item>(); item && confirmation)
        confirmation->DoActivate(*item);
}

// ---- registration ---------------------------------------------------------------------------

VC_REGISTER_COMPONENT(ShopManager) {
    return ComponentDef<ShopManager>("ShopManager")
        .Field("gemPayout", &ShopManager::gemPayout)
        .Field("textResult", &ShopManager::textResult);
}

VC_REGISTER_COMPONENT(Shop_GemProduct) {
    return ComponentDef<Shop_GemProduct>("Shop_GemProduct")
        .Field("productId", &Shop_GemProduct::productId)
        .Field("textTitle", &Shop_GemProduct::textTitle)
        .Field("textPrice", &Shop_GemProduct::textPrice)
        .Op("DoPurchase", &Shop_GemProduct::DoPurchase);
}

namespace {
template <class T>
ComponentDef<T> ItemDef(const char* name) {
    return ComponentDef<T>(name)
        .Field("costCurrency", &T::costCurrency)
        .Field("costQuantity", &T::costQuantity)
        .Field("itemName", &T::itemName)
        .Field("itemID", &T::itemID)
        .Field("itemIcon", &T::itemIcon);
}
}  // namespace

VC_REGISTER_COMPONENT(Shop_Item_GemForCore) {
    return ItemDef<Shop_Item_GemForCore>("Shop_Item_GemForCore")
        .Field("coreType", &Shop_Item_GemForCore::coreType)
        .Field("corePayout", &Shop_Item_GemForCore::corePayout);
}

VC_REGISTER_COMPONENT(Shop_Item_GemForGold) {
    return ItemDef<Shop_Item_GemForGold>("Shop_Item_GemForGold")
        .Field("panelGoldPayout", &Shop_Item_GemForGold::panelGoldPayout)
        .Field("goldPayout", &Shop_Item_GemForGold::goldPayout);
}

VC_REGISTER_COMPONENT(Shop_Item_GemForItem) {
    return ItemDef<Shop_Item_GemForItem>("Shop_Item_GemForItem")
        .Field("payoutQuantity", &Shop_Item_GemForItem::payoutQuantity)
        .Field("dropType", &Shop_Item_GemForItem::dropType)
        .Field("fixedEquipmentID", &Shop_Item_GemForItem::fixedEquipmentID)
        .Field("randomRareChance", &Shop_Item_GemForItem::randomRareChance)
        .Field("randomEpicChance", &Shop_Item_GemForItem::randomEpicChance)
        .Field("randomLegendaryChance", &Shop_Item_GemForItem::randomLegendaryChance);
}

VC_REGISTER_COMPONENT(GUI_PurchaseSuccess) {
    return ComponentDef<GUI_PurchaseSuccess>("GUI_PurchaseSuccess")
        .Field("panelMain", &GUI_PurchaseSuccess::panelMain)
        .Field("itemIcon", &GUI_PurchaseSuccess::itemIcon)
        .Field("itemName", &GUI_PurchaseSuccess::itemName)
        .Field("panelRecentEquipments", &GUI_PurchaseSuccess::panelRecentEquipments)
        .Field("recentEquipmentsIcons", &GUI_PurchaseSuccess::recentEquipmentsIcons)
        .Op("DoHide", &GUI_PurchaseSuccess::DoHide);
}

VC_REGISTER_COMPONENT(GUI_PurchaseConfirmation) {
    return ComponentDef<GUI_PurchaseConfirmation>("GUI_PurchaseConfirmation")
        .Field("itemName", &GUI_PurchaseConfirmation::itemName)
        .Field("itemIcon", &GUI_PurchaseConfirmation::itemIcon)
        .Field("costCurrencyIcon", &GUI_PurchaseConfirmation::costCurrencyIcon)
        .Field("costCurrencyQuantity", &GUI_PurchaseConfirmation::costCurrencyQuantity)
        .Field("iconGem", &GUI_PurchaseConfirmation::iconGem)
        .Field("iconGold", &GUI_PurchaseConfirmation::iconGold)
        .Field("purchaseSuccess", &GUI_PurchaseConfirmation::purchaseSuccess)
        .Field("textResult", &GUI_PurchaseConfirmation::textResult)
        .Op("DoCheckCostFulfill", &GUI_PurchaseConfirmation::DoCheckCostFulfill)
        .Op("DoDeactivate", &GUI_PurchaseConfirmation::DoDeactivate);
}

VC_REGISTER_COMPONENT(Shop_OfferButton) {
    return ComponentDef<Shop_OfferButton>("Shop_OfferButton")
        .Field("confirmation", &Shop_OfferButton::confirmation)
        .Field("textName", &Shop_OfferButton::textName)
        .Field("textCost", &Shop_OfferButton::textCost)
        .Op("DoOpenConfirmation", &Shop_OfferButton::DoOpenConfirmation);
}
