-- ストアドプロシージャのサンプル
--
-- 受注明細テーブルから、指定した顧客・期間の受注件数と合計金額を求めます。
-- IN    : 入力だけに使う引数
-- OUT   : 呼び出し元へ値を返す引数
-- INOUT : 入力した値を書き換えて返す引数
--
-- 実行例:
--   set @cnt = 0, @total = 0, @rate = 10;
--   call sample_order_summary(1001, '2024-04-01', '2024-06-30', @cnt, @total, @rate);
--   select @cnt, @total, @rate;

create table if not exists sample_order (
  order_id    int not null auto_increment primary key,
  customer_id int not null,
  order_date  date not null,
  amount      decimal(12, 2) not null default 0
) comment '受注明細（サンプル）'
;
create procedure sample_order_summary(
  in    p_customer_id int,          -- 顧客番号
  in    p_from        date,         -- 期間の開始日
  in    p_to          date,         -- 期間の終了日
  out   p_count       int,          -- 受注件数
  out   p_total       decimal(14, 2), -- 合計金額（税込み）
  inout p_tax_rate    int           -- 消費税率（％）。NULL なら 10 として計算し、使った率を返す
)
comment '顧客別の受注件数と合計金額'
language sql
reads sql data
sql security invoker
begin
  -- 税率が渡されなかったときの既定値
  if p_tax_rate is null then
    set p_tax_rate = 10;
  end if;

  select count(*), coalesce(sum(amount), 0)
    into p_count, p_total
    from sample_order
   where customer_id = p_customer_id
     and order_date between p_from and p_to;

  -- 税込み金額に直す（端数は切り捨て）
  set p_total = truncate(p_total * (100 + p_tax_rate) / 100, 0);
end
;
