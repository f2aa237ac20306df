<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>Can not access data bus</source>
        <translation>Не удаётся получить доступ к шине данных</translation>
    </message>
    <message>
        <source>Can not receive frame</source>
        <translation>Не удаётся принять кадр</translation>
    </message>
    <message>
        <source>Can not send frame</source>
        <translation>Не удаётся отправить кадр</translation>
    </message>
    <message>
        <source>Circuit breaker tripped</source>
        <translation>Сработал автоматический выключатель</translation>
    </message>
    <message>
        <source>Data bus error</source>
        <translation>Ошибка шины данных</translation>
    </message>
    <message>
        <source>Device does not respond</source>
        <translation>Устройство не отвечает</translation>
    </message>
    <message>
        <source>Initialization error</source>
        <translation>Ошибка инициализации</translation>
    </message>
    <message>
        <source>Invalid task</source>
        <translation>Недопустимое задание</translation>
    </message>
    <message>
        <source>Low external supply voltage</source>
        <translation>Низкое внешнее напряжение питания</translation>
    </message>
    <message>
        <source>Low internal supply voltage</source>
        <translation>Низкое внутреннее напряжение питания</translation>
    </message>
    <message>
        <source>Open circuit</source>
        <translation>Обрыв цепи</translation>
    </message>
    <message>
        <source>Running another task</source>
        <translation>Выполняется другое задание</translation>
    </message>
    <message>
        <source>Running system recovery</source>
        <translation>Выполняется восстановление системы</translation>
    </message>
    <message>
        <source>Supply manager detected high output current</source>
        <translation>Менеджер питания обнаружил большой выходной ток</translation>
    </message>
    <message>
        <source>Supply manager detected invalid external supply voltage</source>
        <translation>Менеджер питания обнаружил недопустимое внешнее напряжение питания</translation>
    </message>
    <message>
        <source>Too high output power</source>
        <translation>Слишком большая выходная мощность</translation>
    </message>
    <message>
        <source>Transmitter detected discharger failure</source>
        <translation>Источник обнаружил отказ разрядника</translation>
    </message>
    <message>
        <source>Transmitter detected high temperature</source>
        <translation>Источник обнаружил высокую температуру</translation>
    </message>
    <message>
        <source>Transmitter detected long pulse</source>
        <translation>Источник обнаружил слишком длинный импульс</translation>
    </message>
    <message>
        <source>Transmitter detected short circuit</source>
        <translation>Источник обнаружил короткое замыкание</translation>
    </message>
    <message>
        <source>Transmitter does not work</source>
        <translation>Источник не работает</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>Wrong transmitter connection</source>
        <translation>Неправильное подключение источника</translation>
    </message>
    <message>
        <source>Supply manager</source>
        <translation>Менеджер питания</translation>
    </message>
    <message>
        <source>Transmitter</source>
        <translation>Источник</translation>
    </message>
    <message>
        <source>Switch</source>
        <translation>Коммутатор</translation>
    </message>
    <message>
        <source>Output current receiver</source>
        <translation>Измеритель выходного тока</translation>
    </message>
    <message>
        <source>Input voltage receiver</source>
        <translation>Измеритель входного напряжения</translation>
    </message>
    <message>
        <source>LH transceiver</source>
        <translation>Приёмопередатчик LH</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
</context>
<context>
    <name>CrashThread</name>
    <message>
        <source>Mining bitcoin...</source>
        <translation>Майнинг биткоинов...</translation>
    </message>
    <message>
        <source>Trying to switch off the transmitter...</source>
        <translation>Попытка выключения источника...</translation>
    </message>
    <message>
        <source>Trying to switch off the transmitter controller...</source>
        <translation>Попытка выключения контроллера источника...</translation>
    </message>
    <message>
        <source>Trying to switch off the receivers...</source>
        <translation>Попытка выключения измерителей...</translation>
    </message>
    <message>
        <source>Trying to switch off the supply...</source>
        <translation>Попытка выключения питания...</translation>
    </message>
</context>
<context>
    <name>LabThread</name>
    <message>
        <source>Channel</source>
        <translation>Канал</translation>
    </message>
    <message>
        <source>Cycle</source>
        <translation>Цикл</translation>
    </message>
    <message>
        <source>Deviation</source>
        <translation>Отклонение</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Направление</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>ОТКАЗ</translation>
    </message>
    <message>
        <source>Input voltage</source>
        <translation>Входное напряжение</translation>
    </message>
    <message>
        <source>Ohm</source>
        <translation>Ом</translation>
    </message>
    <message>
        <source>Output current</source>
        <translation>Выходной ток</translation>
    </message>
    <message>
        <source>Output power</source>
        <translation>Выходная мощность</translation>
    </message>
    <message>
        <source>Output voltage</source>
        <translation>Выходное напряжение</translation>
    </message>
    <message>
        <source>Relays</source>
        <translation>Реле</translation>
    </message>
    <message>
        <source>Resistance</source>
        <translation>Сопротивление</translation>
    </message>
    <message>
        <source>Row</source>
        <translation>Ряд</translation>
    </message>
    <message>
        <source>V</source>
        <translation>В</translation>
    </message>
    <message>
        <source>W</source>
        <translation>Вт</translation>
    </message>
    <message>
        <source>backward</source>
        <translation>обратное</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>прямое</translation>
    </message>
    <message>
        <source>kOhm</source>
        <translation>кОм</translation>
    </message>
    <message>
        <source>mA</source>
        <translation>мА</translation>
    </message>
    <message>
        <source>mV</source>
        <translation>мВ</translation>
    </message>
    <message>
        <source>negative</source>
        <translation>отрицательное</translation>
    </message>
    <message>
        <source>positive</source>
        <translation>положительное</translation>
    </message>
</context>
</TS>
