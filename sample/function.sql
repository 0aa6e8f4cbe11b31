-- ストアドファンクションのサンプル
--
-- 税抜き金額と税率（％）から、税込み金額を求めます。
-- ファンクションの引数はすべて入力専用です（IN / OUT / INOUT は書きません）。
-- 結果は returns で宣言した型で、return 文で返します。
--
-- 実行例:
--   select sample_tax_included(1980, 10);     -- 2178
--   select sample_tax_included(1980, null);   -- 税率を省略すると 10％
--   select sample_tax_included(null, 8);      -- 金額が NULL なら結果も NULL

create function sample_tax_included(
  p_amount   decimal(12, 2),  -- 税抜き金額
  p_tax_rate int              -- 消費税率（％）
)
returns decimal(14, 0)
comment '税込み金額（1 円未満切り捨て）'
language sql
deterministic
no sql
begin
  declare v_rate int default 10;  -- 税率の既定値

  if p_amount is null then
    return null;
  end if;
  if p_tax_rate is not null then
    set v_rate = p_tax_rate;
  end if;

  return truncate(p_amount * (100 + v_rate) / 100, 0);
end
;
