/*
 * Builds one coin from a template and gives a flight its switches for picture, trail and burst.
 * Its nodes are held through handles, which the getters look up again on each call. After a
 * flight, Stop(true) clears both particle systems so that the coin can be used again.
 */
#include "game/reward/EffCoinPrefab.h"

namespace pm {

EffCoinPrefab::EffCoinPrefab(const std::string& key, Node& parent, AssetLoader& assets, FrameScheduler& scheduler,
                             Random& random) {
    Node& coin = parent.AddChild(assets.Instantiate(key));
    _node = coin.Handle();
    Node* icon = coin.Find("Icon");
    if (!icon || !icon->GetSprite()) throw AssetError("coin template " + key + " has no \"Icon\" sprite");
    _icon = icon->Handle();
    for (const auto& spriteKey : assets.TemplateData(key, "sprites")) {
        sprites.push_back(assets.LoadSprite(spriteKey.get<std::string>()));
        assets.Release(spriteKey.get<std::string>());
    }
    const nlohmann::json& particles = assets.TemplateData(key, "particles");
    Tran = std::make_unique<ParticleSystem>(coin, particles, assets, scheduler, random, "Tran");
    Boom = std::make_unique<ParticleSystem>(coin, particles, assets, scheduler, random, "Boom");
    // Read before SetTranEmission can set the live rate to 0; this copy is what the trail returns
    // to.
    EmissionNumInit = Tran->EmissionRate();
}

void EffCoinPrefab::SetSprite(int index) {
    Node* icon = _icon.Get();
    // An index outside the list leaves the former picture in place.
    if (!icon || index < 0 || index >= static_cast<int>(sprites.size())) return;
    icon->GetSprite()->SetFrame(sprites[static_cast<size_t>(index)]);
}

float EffCoinPrefab::GetBoomDuration() const { return Boom->StartLifetime(); }

void EffCoinPrefab::SetTranEmission(bool isStop) {
    Tran->SetEmissionRate(isStop ? 0.f : EmissionNumInit);
    // After Stop(true) the rate alone would not restart the trail of a reused coin.
    if (!isStop && !Tran->IsEmitting()) Tran->Play();
}

void EffCoinPrefab::PlayBoom() { Boom->Play(); }

void EffCoinPrefab::Stop(bool isChildren) {
    Boom->Stop();
    Boom->Clear();
    if (!isChildren) return;
    Tran->Stop();
    Tran->Clear();
}

}  // namespace pm
