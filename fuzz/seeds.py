#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs (fuzz/corpus/<target>/) from the game's own content and tests.

  fuzz/seeds.py [--harness build/test/tools/killharness/frostknight-killharness]

Sources: the minimal and the shipped data tables, saves played by the kill harness's rule sequences
(their keys' values: every player record), messages and envelopes of the network formats, the
layouts in assets/ui, the built-in figures and the animation cases of the tests, and settings files.
Each seed is named by its content's digest, so running it again adds nothing already there. Keep
the total small: a few hundred KB at most.
"""
import argparse
import hashlib
import json
import re
import sqlite3
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
MESSAGE_KEY = "5A1C0E9B7D3F2A4C6E8B0D1F3A5C7E9B"  # the key the envelope and server targets sign with
ENVELOPE_KEY = "0123456789ABCDEF0123456789ABCDEF"


def put(target, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest().upper()


# ---- data tables -------------------------------------------------------------------------------------

def game_datas():
    minimal = ROOT / "tests" / "data" / "fixtures" / "minimal" / "GameDatas"
    shipped = ROOT / "assets" / "GameDatas"
    for table in sorted(minimal.iterdir()):
        name = "GameDatas/" + table.name
        put("game_datas", name + "\n" + table.read_text(encoding="utf-8"))
        real = shipped / table.name
        if not real.exists():
            real = shipped / (table.name + ".txt")
        if real.exists():
            lines = real.read_text(encoding="utf-8-sig").split("\r\n")
            put("game_datas", name + "\n" + "\r\n".join(lines[:12]))


# ---- player saves ------------------------------------------------------------------------------------

SAVE_PARTS = ["userDatasKey", "guideKey", "playerLevelKey", "playerExpKey", "playerNicknameKey",
              "currentBagPosnrKey", "playerHeroDatasKey", "playerEquipmentDatasKey",
              "playerOrdinaryItemDatasKey", "playerLevelDatasKey", "playerShopDataKey",
              "playerCallHeroDataKey", "playerTaskDataKey", "playerStatisticsDataKey",
              "playerDungonsDatasKey", "playerTalentDatasKey", "playerTowerDatasKey",
              "assignmentHeroDungeonsIdDatasKey", "newPlayerDataKey"]
# The record kind (the player_records selector) of each part whose value is JSON; lists hold one
# record per line.
RECORD_KIND = {"userDatasKey": 12, "playerHeroDatasKey": 1, "playerEquipmentDatasKey": 2,
               "playerOrdinaryItemDatasKey": 0, "playerLevelDatasKey": 3, "playerShopDataKey": 6,
               "playerCallHeroDataKey": 7, "playerTaskDataKey": 5, "playerStatisticsDataKey": 8,
               "playerDungonsDatasKey": 9, "playerTalentDatasKey": 4, "playerTowerDatasKey": 10}


def played_saves(harness):
    saves = []
    with tempfile.TemporaryDirectory() as folder:
        for seed, steps in [(3, 0), (3, 40), (5, 150), (11, 400)]:
            file = Path(folder) / f"save-{seed}-{steps}.db"
            subprocess.run([harness, "--play", str(file), "--seed", str(seed), "--steps", str(max(steps, 1))],
                           check=True)
            with sqlite3.connect(file) as db:
                saves.append(dict(db.execute("SELECT key, value FROM kv")))
    return saves


def player_seeds(harness):
    keys = [md5(part + "_2") for part in SAVE_PARTS]
    for values in played_saves(harness):
        parts = []
        for part, key in zip(SAVE_PARTS, keys):
            value = values.get(key)
            if value is None:
                parts.append(b"")
            elif isinstance(value, int):
                parts.append(b"i" + str(value).encode())
            else:
                parts.append(b"t" + value.encode("utf-8"))
            if isinstance(value, str) and part in RECORD_KIND:
                for line in value.split("\r\n")[:3]:
                    put("player_records", bytes([RECORD_KIND[part]]) + line.encode("utf-8"))
        parts += [b"t" + json.dumps({"isMusicOpen": True, "isSoundOpen": False,
                                     "isAgreenPrivacyPolicy": True}).encode(), b"t" + md5("device").encode()]
        put("player_save", b"\xff".join(parts))
    put("player_records", bytes([11]) + b'{"isMusicOpen":false,"isSoundOpen":true,"isAgreenPrivacyPolicy":true}')
    put("player_records", bytes([13]) + b"")
    put("player_save", b"")


# ---- network -----------------------------------------------------------------------------------------

RANKING = {"requestOrResponseType": -1,
           "rankingDataItems": [{"nickname": "霜原", "sumZhanLi": 300, "battleZhanLi": 200,
                                 "lastUpdateDateTime": "2026-03-01T09:30:00"}],
           "selfRank": 1, "selfSumZhanLi": 300, "selfBattleZhanLi": 200,
           "passLevelRankingDataItems": [{"nickname": "乙 b", "passLevel": 40,
                                          "passLevelLastUpdateDateTime": "2026-03-01T09:30:00.25"}],
           "selfPassLevelRank": 1, "selfPassLevel": 40}
UPLOAD = {"requestOrResponseType": -1, "userId": "A1B2C3", "nickname": "白骑士", "sumZhanLi": 1200,
          "battleZhanLi": 800, "passLevel": 7, "gold": 5000, "createDateTime": "2026-03-01T09:30:00"}
NICKNAME = {"requestOrResponseType": -1, "userId": "A1B2C3", "nickname": "北风"}
RANKING_REQUEST = {"requestOrResponseType": -1, "userId": "A1B2C3"}
UPDATE = {"requestOrResponseType": 0, "updateLogString": "1. 新的战神\r\n2. 修正"}


def compact(message):
    return json.dumps(message, ensure_ascii=False, separators=(",", ":"))


def envelope():
    for message in [RANKING, UPDATE, {"requestOrResponseType": -1}, {"supportReceipt": "x"}]:
        data = compact(message)
        put("envelope", b"\x00" + f"data={data}&check={md5(data + ENVELOPE_KEY)}".encode())
        put("envelope", b"\x00" + f"data={data}&check={md5(data + ENVELOPE_KEY)}\r\n\r\n<!DOCTYPE html><p>".encode())
        put("envelope", b"\x07" + data.encode())
    for text in ["t=1767225600", "t=-5", "t=99999999999999"]:
        put("envelope", b"\x01" + text.encode())
    for text in ["2026-03-01T09:30:00", "2024-05-01T08:30:00.25", "0001-01-01T00:00:00",
                 "9999-12-31T23:59:59.9999999Z", "2026-03-01T09:30:00+08:00"]:
        put("envelope", b"\x02" + text.encode())
    put("envelope", b"\x03" + b"requestType=1&version=3&data=%7B%22userId%22%3A%22A%22%7D&check=0A")
    put("envelope", b"\x04" + b"%E9%9C%9C+a%2Bb")
    put("envelope", b"\x05" + compact(UPLOAD).encode())
    put("envelope", b"\x06" + compact(NICKNAME).encode())


def server():
    for kind, message in [(0, UPLOAD), (1, RANKING_REQUEST), (2, NICKNAME)]:
        put("server", bytes([2, kind]) + compact(message).encode())
        put("server", bytes([1]) + f"{kind}\x003\x00{compact(message)}".encode())
    put("server", bytes([1]) + "1\x001\x00{}".encode())  # an old protocol version: the update answer
    put("server", bytes([3]) + b"requestType\x001\x00version\x003\x00data\x00{}\x00extra\x00x")
    put("server", bytes([0]) + b"requestType=1&version=3&data=%7B%7D&check=00")


# ---- layouts, figures, settings ----------------------------------------------------------------------

def layouts():
    for file in sorted((ROOT / "assets" / "ui").glob("*.json")):
        put("layout", file.read_bytes())
    put("layout", '{"name": "Root", "include": "ui/PromptPanel", "children": [{"name": "a", "active": false}]}')


def raw_strings(path):
    text = path.read_text(encoding="utf-8")
    return [m.group(2) for m in re.finditer(r'R"(\w*)\((.*?)\)\1"', text, re.S)]


def animations():
    for text in raw_strings(ROOT / "src" / "engine" / "media" / "DefaultFigures.cpp"):
        if '"bones"' in text:
            put("animation", text)
    for text in raw_strings(ROOT / "tests" / "engine_media" / "AnimationViewTest.cpp"):
        if '"bones"' in text:
            put("animation", text)


def settings():
    put("settings", '{"server": {"baseUrl": "http://127.0.0.1:18080/", "timeServiceUrl": "http://127.0.0.1:18080/t"},'
                    ' "window": {"width": 1280, "height": 720}, "build": {"channel": "Steam"}}')
    put("settings", '{"a": true, "b": "off", "c": "12x", "d": 2.5, "e": -3, "f": null, "g": {"h": {"i": 1e300}}}')
    put("settings", '{"message": {"key": "9D1C1E0B7C5B2F3A64E8A0D45B7F1C22"}, "crypt": {"key": "Fr0stKn1ghtW1nd!"}}')
    put("settings", '{"server": {"baseUrl": ')
    put("settings", '[1, 2]')


def dictionaries():
    """fuzz/dict/<target>.dict: the quoted names found in a JSON target's seeds, plus JSON's own marks."""
    marks = ['"{"', '"}"', '"["', '"]"', '":"', '","', '"true"', '"false"', '"null"', '"-1"', '"1e9"']
    for target in ["layout", "animation", "settings", "player_records", "player_save", "server", "envelope"]:
        names = set()
        for seed in (CORPUS / target).iterdir():
            names.update(re.findall(rb'"([A-Za-z_][A-Za-z0-9_.]{1,40})"', seed.read_bytes()))
        folder = ROOT / "fuzz" / "dict"
        folder.mkdir(exist_ok=True)
        lines = marks + ['"\\"%s\\""' % n.decode() for n in sorted(names)]
        (folder / f"{target}.dict").write_text("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", default=str(ROOT / "build/test/tools/killharness/frostknight-killharness"))
    args = parser.parse_args()
    game_datas()
    player_seeds(args.harness)
    envelope()
    server()
    layouts()
    animations()
    settings()
    dictionaries()
    total = sum(f.stat().st_size for f in CORPUS.rglob("*") if f.is_file())
    print(f"seeds: {sum(1 for f in CORPUS.rglob('*') if f.is_file())} files, {total // 1024} KB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
